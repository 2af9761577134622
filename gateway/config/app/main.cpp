// QuorvaneConfig: starts and ends at once until its own part of the system is built.
#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return 0;
}
