#pragma once
// The splash screen: the built-in splash image with the program's name and
// version drawn over it in three centred bands. Shown by the entry while the
// main window is built, and again by "About...". GUI thread only.

#include <QFont>
#include <QRect>
#include <QSplashScreen>

#include <array>

class tcSplash : public QSplashScreen
{
    Q_OBJECT
public:
    explicit tcSplash(const QPixmap &pixmap);

    // The texts of the three bands (name, version line, the further line).
    static QString nameText();
    static QString versionText();
    static QString extraText();
    // Where the three lines go on a picture `width` wide: full-width bands,
    // one below the other, each as tall as its font's line.
    static std::array<QRect, 3> lineBands(int width);
    static QFont nameFont();
    static QFont bodyFont();

protected:
    void drawContents(QPainter *painter) override;
};
