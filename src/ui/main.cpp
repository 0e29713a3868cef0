// Entry point of the desktop application.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Ferrisk");
    QMainWindow window;
    window.setObjectName("frmMain");
    window.setWindowTitle("Kelvane Ferrisk - Searching Network For Any Files");
    window.resize(900, 600);
    window.show();
    return app.exec();
}
