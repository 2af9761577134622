#pragma once

#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace tess {

class MessageSink;

// "Base de données": shows how the workstation reaches Tessaline.fdb (the machine's server
// prefix, the data folder, the installation's user) and tests that connection. It writes no
// setting and touches no connection of the program. The password never appears: it is only
// deciphered for the test.
class TdlgBasedeDonnees : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 3004;

    TdlgBasedeDonnees(QWidget* owner, const QString& userName, const QString& encipheredPassword,
                      MessageSink& messages);

    const QString& ServerPrefix() const { return serverPrefix_; }
    const QString& ApplicationDatabasePath() const { return applicationDatabasePath_; }
    // The database named by the test: the server prefix followed by the database path.
    // Tessaline.fdb as every program names it (common/DatabaseMachineSettings).
    QString TestDatabaseString() const;

    QTabWidget* pages = nullptr;
    QRadioButton* rbCheminDefaut = nullptr;
    QRadioButton* rbCheminPerso = nullptr;
    QRadioButton* rbUserDefaut = nullptr;
    QRadioButton* rbUserPerso = nullptr;
    QPushButton* btnTest = nullptr;
    QPushButton* btnAnnuler = nullptr;

public slots:
    void btnTestClick();

private:
    QString userName_;
    QString encipheredPassword_;
    QString serverPrefix_;
    QString applicationDatabasePath_;
    MessageSink& messages_;
};

} // namespace tess
