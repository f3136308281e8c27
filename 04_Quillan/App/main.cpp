#include <QApplication>

// Process entry: hands control to the application loop.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    return app.exec();
}
