// The yardstick of the launch benchmark: the emptiest Qt window, shown as the program shows its own.
#include <QApplication>
#include <QMainWindow>
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Empty window"));
    w.resize(800, 600);
    w.show();
    return app.exec();
}
