// tcTbnHeader: the text header at the start of a firmware image (".tbn"): version texts,
// build date and signature, up to the "ENDHEADER" line. Pure parsing, any thread.
#pragma once

#include <span>
#include <string_view>

#include <QString>

class QIODevice;

struct tcTbnHeader
{
    static constexpr std::string_view kWantedSignature = "TAVREL RN38 UPGRADE";

    QString apVersion = QStringLiteral("???");
    QString dspVersion = QStringLiteral("???");
    QString mcsVersion = QStringLiteral("???");
    QString buildDate = QStringLiteral("???");
    QString signature = QStringLiteral("???");
    bool complete = false; // the "ENDHEADER" line was seen

    bool signatureOk() const { return signature == QLatin1String(kWantedSignature.data()); }

    // Takes one line (without its line feed; a trailing carriage return is dropped).
    // Returns true when the line ends the header.
    bool feedLine(std::string_view line);
};

// Reads lines from the start of `bytes` until "ENDHEADER" or the end of the bytes.
tcTbnHeader parseTbnHeader(std::span<const char> bytes);
// Same over a device opened for reading; reads no further than the end of the header.
tcTbnHeader parseTbnHeader(QIODevice &device);
