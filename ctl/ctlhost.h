#pragma once
// The processor's address from --host: a dotted IPv4 address as it is, or a host name
// looked up (IPv4 only) within the command's time limit. Main thread, with the
// application's event loop available.

#include <QDeadlineTimer>
#include <QString>

#include <functional>
#include <optional>

// "a.b.c.d" with each part 0..255, in its plain form ("010.0.0.1" gives "10.0.0.1").
std::optional<QString> dottedIPv4(const QString &text);

// True for text made only of digits and dots: meant as an address, never looked up.
bool looksLikeAddress(const QString &text);

enum class tcCtlLookup { Ok, NotFound, Timeout, Interrupted };

// Looks `name` up and gives its first IPv4 address in `address`. Ends by `deadline`, or
// as soon as `interrupted` holds (checked whenever the event loop is left).
tcCtlLookup lookUpIPv4(const QString &name, QDeadlineTimer deadline, const std::function<bool()> &interrupted,
                       QString *address, QString *error);
