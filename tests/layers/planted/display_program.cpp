// A program that links the display library: the link check must name it.
#include <QGuiApplication>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    return 0;
}
