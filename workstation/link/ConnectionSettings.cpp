/*
 * Keeps the open site's connection choices in the CONNEXION table and applies the rules that
 * depend on them. Load turns one-letter columns into enums and flags and Save writes the same
 * letters back, so the two must change together. The other methods touch no database: they build
 * and parse choice texts, filter and judge the selection, and sort function names. Controller
 * numbers start at 1, while arrays and stored letters are indexed from 0.
 */
#include "workstation/link/ConnectionSettings.h"

#include "common/CommandKey.h"
#include "common/ControllerNumberPrefix.h"
#include "common/firebird/JoiningTransaction.h"
#include "workstation/link/TransferRecordSteps.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

namespace tess {

// True with `found` false means an empty table; false with `found` true means a row whose letters
// are too short. Members are assigned after that length check, so a failed or empty read leaves
// the previous settings in place.
bool ConnectionSettings::Load(QSqlDatabase db, bool& found) {
    found = false;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT RESEAU, FONCTIONNEMENT, DEMARRAGE, MEM_REGLAGES,"
                                   " CENT_TCP_IP, CENT_USB FROM CONNEXION")))
        return false;
    if (!query.next())
        // A fetch that failed is no missing row.
        return !query.lastError().isValid();
    found = true;
    const QString letters = query.value(4).toString();
    if (letters.size() < MaxControllers)
        return false;
    // U gives USB and everything else, an empty or null column included, gives TCP; the mode falls
    // back to Exploitation in the same way.
    network = query.value(0).toString().startsWith(QLatin1Char('U')) ? Network::Usb : Network::Tcp;
    mode = query.value(1).toString().startsWith(QLatin1Char('P')) ? Mode::Parametrage
                                                                  : Mode::Exploitation;
    autoStart = query.value(2).toString().startsWith(QLatin1Char('O'));
    remember = query.value(3).toString().startsWith(QLatin1Char('O'));
    for (int n = 0; n < MaxControllers; ++n)
        ticked[n] = letters.at(n) != QLatin1Char('N');
    // A stored 2 becomes controller 3; null, -1 or a number past the last controller becomes 0, no
    // choice.
    const int stored = query.value(5).isNull() ? -1 : query.value(5).toInt();
    usbController = stored >= 0 && stored < MaxControllers ? stored + 1 : 0;
    return true;
}

bool ConnectionSettings::Save(QSqlDatabase db) const {
    QSqlQuery count(db);
    if (!count.exec(QStringLiteral("SELECT COUNT(*) FROM CONNEXION")) || !count.next())
        return false;
    const bool exists = count.value(0).toInt() > 0;
    count.finish();
    // Saved once committed alone (or inside the caller's transaction): a refused commit is a
    // failure.
    JoiningTransaction transaction(db, nullptr);
    QSqlQuery query(db);
    // Not remembering leaves the other columns as last saved. With an empty table this branch is
    // skipped and a full row is inserted, with MEM_REGLAGES at N.
    if (!remember && exists) {
        query.prepare(QStringLiteral("UPDATE CONNEXION SET MEM_REGLAGES = ?"));
        query.addBindValue(QStringLiteral("N"));
        if (!query.exec())
            return false;
        query.finish();
        return transaction.Commit();
    }
    QString letters;
    for (bool tick : ticked)
        letters += tick ? QLatin1Char('O') : QLatin1Char('N');
    // Both statements share their first six placeholders in the same order, so one series of binds
    // serves them; the key is the seventh value, for the insert alone.
    query.prepare(exists ? QStringLiteral("UPDATE CONNEXION SET RESEAU = ?, FONCTIONNEMENT = ?,"
                                          " DEMARRAGE = ?, MEM_REGLAGES = ?, CENT_TCP_IP = ?,"
                                          " CENT_USB = ?")
                         : QStringLiteral("INSERT INTO CONNEXION (RESEAU, FONCTIONNEMENT,"
                                          " DEMARRAGE, MEM_REGLAGES, CENT_TCP_IP, CENT_USB,"
                                          " CLE_QUORVANE) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    query.addBindValue(network == Network::Usb ? QStringLiteral("U") : QStringLiteral("T"));
    query.addBindValue(mode == Mode::Parametrage ? QStringLiteral("P") : QStringLiteral("E"));
    query.addBindValue(autoStart ? QStringLiteral("O") : QStringLiteral("N"));
    query.addBindValue(remember ? QStringLiteral("O") : QStringLiteral("N"));
    query.addBindValue(letters);
    query.addBindValue(usbController >= 1 && usbController <= MaxControllers ? usbController - 1
                                                                             : -1);
    // The site's first row gets a key of its own: the column's default is known to all.
    if (!exists)
        query.addBindValue(CommandKey::Draw());
    if (!query.exec())
        return false;
    query.finish();
    return transaction.Commit();
}

QString ConnectionSettings::ChoiceText(int controller, const QString& label) {
    return ControllerNumberPrefix(controller) + label;
}

// Reads by position, counting from 0: "n° 3 : " has a space at 2, so character 3 gives 3; "n°10 :
// " gives 10 from characters 2 and 3. A short or non-numeric text gives 0.
int ConnectionSettings::ChoiceNumber(const QString& text) {
    if (text.size() < 4)
        return 0;
    if (text.at(2) == QLatin1Char(' '))
        return text.mid(3, 1).toInt();
    return text.mid(2, 2).toInt();
}

QString ConnectionSettings::MainControllerText(int controller, bool spanish) {
    return (spanish ? QStringLiteral("Central n° ") : QStringLiteral("Centrale n° ")) +
           QString::number(controller);
}

QList<int> ConnectionSettings::TickedControllers(const TControllerIdentities& identities) const {
    QList<int> controllers;
    for (int n = 1; n <= MaxControllers; ++n) {
        // A tick on a controller that is not present is ignored, not treated as an error.
        if (ticked[n - 1] && identities[n - 1].present)
            controllers << n;
    }
    return controllers;
}

bool ConnectionSettings::IsSelectionValid(const TControllerIdentities& identities) const {
    if (network == Network::Tcp) {
        const QList<int> controllers = TickedControllers(identities);
        // An empty list must be refused here, because all_of is true for it.
        if (controllers.isEmpty())
            return false;
        return std::all_of(controllers.begin(), controllers.end(),
                           [&](int n) { return identities[n - 1].IsCompleteForTcp(); });
    }
    return usbController >= 1 && usbController <= MaxControllers &&
           identities[usbController - 1].IsCompleteForUsb();
}

QStringList ConnectionSettings::InFunctionOrder(const QStringList& names) {
    QStringList ordered = names;
    std::stable_sort(ordered.begin(), ordered.end(), [](const QString& a, const QString& b) {
        const int fa = TransferRecordSteps::FunctionNumber(a);
        const int fb = TransferRecordSteps::FunctionNumber(b);
        // Number 0 marks an unknown name and sorts as 99: 0, 12, 3 becomes 3, 12, 0. Names of
        // equal rank keep their given order.
        return (fa == 0 ? 99 : fa) < (fb == 0 ? 99 : fb);
    });
    return ordered;
}

} // namespace tess
