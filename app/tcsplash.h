#pragma once
// The splash screen: the built-in splash image with the program's name and
// version drawn over it in three centred bands. Shown by the entry while the
// main window is built, and again by "About...". GUI thread only.

#include <QSplashScreen>

class tcSplash : public QSplashScreen
{
    Q_OBJECT
public:
    explicit tcSplash(const QPixmap &pixmap);

    // The texts of the three bands (name, version line, the further line).
    static QString nameText();
    static QString versionText();
    static QString extraText();

protected:
    void drawContents(QPainter *painter) override;
};
