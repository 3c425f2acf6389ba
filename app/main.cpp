#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowTitle("RN38 Remote");
    w.resize(1280, 800);
    w.show();
    return app.exec();
}
