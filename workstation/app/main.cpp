// The operator workstation.
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/SingleInstance.h"
#include "common/texts/MessageTable.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMessageBox>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tess::FirebirdEnvironment::Prepare();
    tess::SingleInstance instance(QStringLiteral("KORVAL_TESSALINE_IHM"));
    if (!instance.Acquire()) {
        QMessageBox::information(nullptr, QStringLiteral("Tessaline"),
                                 tess::MessageTable::Textes(176));
        return 0;
    }
    QMainWindow home;
    home.setWindowTitle(QStringLiteral("Tessaline"));
    home.setCentralWidget(new QMdiArea(&home));
    home.resize(1280, 800);
    home.show();
    const int code = app.exec();
    instance.Release();
    return code;
}
