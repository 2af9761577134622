/*
 * Compares the controllers listed by a search with the open site database and writes those that
 * are new or changed. A checked row is first compared, then created if needed, then updated in
 * CENTRALES and IDENTIFICATION; once the loop reaches its end with something written, the letters
 * of CONNEXION are rebuilt from the whole list. The write statements issued here go through one
 * helper that binds values, commits and reports, while creation is left to the site module. The
 * site and message references are kept, not owned, so both must outlive the object.
 */
#include "workstation/commands/DiscoverySave.h"
#include "common/firebird/JoiningTransaction.h"

#include "common/CommandKey.h"
#include "common/TextHelpers.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/commands/FindCentralesTexts.h"
#include "workstation/sitedb/EquipmentNumber.h"
#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <stdexcept>

namespace tess {

namespace {

// Both the number of IDENTIFICATION rows and the length of the letter strings in CONNEXION, so
// controller numbers run from 1 to 10.
constexpr int kControllers = 10;
constexpr int kTextCreationError = 4; // lstTextes "Erreur pendant la création"
constexpr int kTextSaveQuestion = 27; // lstTextes "Voulez-vous enregistrer les modifications ?"

QString SqlErrorText(const QSqlError& error) {
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

// A cell read as an integer, as the stored model is compared with the found one.
int ToInteger(const QString& text) {
    // Surrounding spaces are accepted, but an empty or non-numeric text throws;
    // CompareWithDatabase catches that and turns it into Comparison::Error.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw std::runtime_error(
            QStringLiteral("'%1' n'est pas un nombre entier").arg(text).toStdString());
    return value;
}

// A cell written as it was shown: an empty cell is an empty text, never a null.
QVariant Text(const QString& cell) {
    return cell.isNull() ? QStringLiteral("") : cell;
}

// The one test of whether a row takes part: the duplicate check, the save loop and the CONNEXION
// letters use it and must agree on it.
bool Listed(const DiscoveryRow& row) {
    return row.checked && !row.number.isEmpty();
}

} // namespace

DiscoverySave::DiscoverySave(TdmSite& site, MessageSink& messages)
    : site_(site), messages_(messages) {}

QSqlDatabase& DiscoverySave::Connection() {
    return site_.ConnexionSite();
}

void DiscoverySave::ReportError(int errorText, const QString& message) {
    const std::runtime_error error(message.toStdString());
    messages_.Error(FindCentralesTexts(errorText) + QLatin1Char('\n') +
                    FormatExceptionMessages(error, QString()));
}

bool DiscoverySave::Run(const QString& sql, const QVariantList& values, int errorText) {
    // Committed alone (or inside the caller's transaction): a refused commit is a failure.
    JoiningTransaction transaction(Connection(), nullptr);
    QSqlQuery query(Connection());
    bool ok = query.prepare(sql);
    if (ok) {
        for (const QVariant& value : values)
            query.addBindValue(value);
        ok = query.exec();
    }
    if (!ok) {
        ReportError(errorText, SqlErrorText(query.lastError()));
        return false;
    }
    // The statement is released before the commit, so that it is no longer active when the
    // transaction ends.
    query.finish();
    if (!transaction.Commit()) {
        ReportError(errorText, transaction.ErrorText());
        return false;
    }
    return true;
}

bool DiscoverySave::IsEmpty(const QString& sql, int errorText, bool& empty) {
    QSqlQuery query(Connection());
    if (!query.exec(sql)) {
        ReportError(errorText, SqlErrorText(query.lastError()));
        return false;
    }
    empty = !query.next();
    // A fetch that failed is no empty table: rows would be added to those already there.
    if (empty && query.lastError().isValid()) {
        ReportError(errorText, SqlErrorText(query.lastError()));
        return false;
    }
    return true;
}

bool DiscoverySave::CheckUniqueNumbers(const QList<DiscoveryRow>& rows) {
    QSet<QString> numbers;
    for (const DiscoveryRow& row : rows) {
        if (!Listed(row))
            continue;
        if (numbers.contains(row.number))
            return false;
        numbers.insert(row.number);
    }
    return true;
}

// Looks the row up by its number: no stored row gives New. Errors are raised as exceptions inside
// the try, so that a failed query and a cell that is no integer end the same way, with one message
// and Comparison::Error.
DiscoverySave::Comparison DiscoverySave::CompareWithDatabase(const DiscoveryRow& row) {
    try {
        QSqlQuery query(Connection());
        if (!query.prepare(SiteOperationSupport::Lines(
                {QStringLiteral("SELECT CONFIG_REF, CONFIG_VERSION, RES_DHCP, RES_ADR_IP, "
                                "RES_RES_MASQ, "),
                 QStringLiteral("RES_PASSEREL, RES_DNS, RES_PORT FROM CENTRALES  WHERE "
                                "CONFIG_NUM = ?")})))
            throw std::runtime_error(SqlErrorText(query.lastError()).toStdString());
        query.addBindValue(ToInteger(row.number));
        if (!query.exec())
            throw std::runtime_error(SqlErrorText(query.lastError()).toStdString());
        if (!query.next()) {
            // next() also returns false when the fetch fails; without this test an error would
            // pass for a controller to create.
            if (query.lastError().isValid())
                throw std::runtime_error(SqlErrorText(query.lastError()).toStdString());
            return Comparison::New;
        }
        // A NULL column reads as an empty text and so matches an empty cell.
        const auto text = [&query](const char* column) {
            return query.value(QLatin1String(column)).toString();
        };
        // Only the first letter of the DHCP cell is stored, so only that letter is compared.
        const bool same = text("CONFIG_VERSION") == row.version &&
                          text("RES_DHCP") == row.dhcp.left(1) && text("RES_PORT") == row.port &&
                          text("RES_ADR_IP") == row.ip && text("RES_RES_MASQ") == row.mask &&
                          text("RES_PASSEREL") == row.gateway && text("RES_DNS") == row.dns;
        // A controller of a lower model than the one stored would lose what the stored model
        // offers: that decides whatever the other columns gave.
        if (ToInteger(text("CONFIG_REF")) > ToInteger(row.model))
            return Comparison::LowerModel;
        // For example a stored 6170 against a found 6150 has already returned LowerModel, even
        // with every address equal.
        return same ? Comparison::Same : Comparison::Different;
    } catch (const std::exception& e) {
        messages_.Error(FindCentralesTexts(txtControllersDbError) + QLatin1Char('\n') +
                        FormatExceptionMessages(e, QString()));
        return Comparison::Error;
    }
}

// Values are bound by position, so a line added here needs its value at the same place in the
// list. The optional columns go in before RES_DNS, which closes the SET list without a comma: 11
// values with ipLocal, 8 without.
void DiscoverySave::UpdateControllerRow(const DiscoveryRow& row, const Options& options) {
    QStringList lines{
        QStringLiteral("UPDATE CENTRALES"),    QStringLiteral(" SET CONFIG_VERSION = ? , "),
        QStringLiteral(" RES_DHCP = ? , "),    QStringLiteral(" RES_PORT = ? , "),
        QStringLiteral(" RES_ADR_IP = ? , "),  QStringLiteral(" RES_RES_MASQ = ? , "),
        QStringLiteral(" RES_PASSEREL = ? , ")};
    QVariantList values{Text(row.version), Text(row.dhcp.left(1)), Text(row.port),
                        Text(row.ip),      Text(row.mask),         Text(row.gateway)};
    if (options.ipLocal) {
        lines << QStringLiteral(" CENT_MOD_CON = ? , ") << QStringLiteral(" CENT_ADR_IP = ? , ")
              << QStringLiteral(" CENT_COD_SITE = ? , ");
        values << QStringLiteral("M") << Text(options.pcAddress) << Text(options.siteCode);
    }
    lines << QStringLiteral(" RES_DNS = ? ") << QStringLiteral(" WHERE CONFIG_NUM = ?");
    values << Text(row.dns) << row.number.toInt();
    Run(SiteOperationSupport::Lines(lines), values, txtControllersDbError);
}

void DiscoverySave::SaveIdentification(const DiscoveryRow& row, const QString& operatorCode) {
    bool empty = false;
    if (!IsEmpty(QStringLiteral("SELECT * FROM IDENTIFICATION"), txtIdentificationDbError, empty))
        return;
    if (empty) {
        // One row per controller number, so that each later update finds its row.
        for (int number = 1; number <= kControllers; ++number)
            if (!Run(SiteOperationSupport::Lines({QStringLiteral("INSERT INTO IDENTIFICATION ("),
                                                  QStringLiteral(" NUM_CENT)"),
                                                  QStringLiteral(" VALUES "),
                                                  QStringLiteral("( ? );")}),
                     {number}, txtIdentificationDbError))
                break;
    }
    // Port and address are each bound twice, for the plain and the LAN columns. The port goes in
    // as an integer, so a text that is no number becomes 0.
    Run(SiteOperationSupport::Lines(
            {QStringLiteral("UPDATE IDENTIFICATION"), QStringLiteral(" SET COD_UTIL = ? , "),
             QStringLiteral(" REFERENCE = ? , "), QStringLiteral(" VERSION_ = ? , "),
             QStringLiteral(" PORT = ? , "), QStringLiteral(" ADRESSE_IP = ? , "),
             QStringLiteral(" PORT_LAN = ? , "), QStringLiteral(" ADRESSE_LAN = ? "),
             QStringLiteral(" WHERE NUM_CENT = ?")}),
        {Text(operatorCode), Text(row.model), Text(row.version), row.port.toInt(), Text(row.ip),
         row.port.toInt(), Text(row.ip), row.number.toInt()},
        txtIdentificationDbError);
}

void DiscoverySave::SaveConnexion(const QList<DiscoveryRow>& rows) {
    // One letter per controller number, O for listed and N for the rest: rows 2 and 5 give
    // NONNONNNNN. Unchanged rows count too, and a number outside 1 to 10 is passed over.
    QString letters(kControllers, QLatin1Char('N'));
    for (const DiscoveryRow& row : rows) {
        const int number = row.number.toInt();
        if (Listed(row) && number >= 1 && number <= kControllers)
            letters[number - 1] = QLatin1Char('O');
    }
    bool missing = false;
    if (!IsEmpty(QStringLiteral("SELECT * FROM CONNEXION"), txtConnexionDbError, missing))
        return;
    // Only a site that had no connection settings yet is asked whether the service should
    // monitor it; an existing row is always left unmonitored by this save.
    QString monitored = QStringLiteral("N");
    // The order of the conditions matters: the question comes up only after the insert has
    // succeeded. If the insert fails or the answer is no, monitored stays N and the update still
    // runs.
    if (missing &&
        Run(SiteOperationSupport::Lines({QStringLiteral("INSERT INTO CONNEXION ("),
                                         QStringLiteral(" RESEAU, DEMARRAGE, CLE_QUORVANE)"),
                                         QStringLiteral(" VALUES "),
                                         QStringLiteral("(? , ?, ?);")}),
            {QStringLiteral("T"), QStringLiteral("O"), CommandKey::Draw()}, txtConnexionDbError) &&
        messages_.Question(FindCentralesTexts(txtEnableCentralisation), MessageButtons::YesNo) ==
            MessageAnswer::Yes)
        monitored = QStringLiteral("O");
    // There is no WHERE clause, so the update reaches every row of the table. The same letters go
    // to CENT_TCP_IP and MONIT_CENT.
    Run(SiteOperationSupport::Lines(
            {QStringLiteral("UPDATE CONNEXION"), QStringLiteral(" SET CENT_TCP_IP = ? , "),
             QStringLiteral(" MONIT_CENT = ? , "), QStringLiteral(" MONIT_SERV = ? ")}),
        {letters, letters, monitored}, txtConnexionDbError);
}

void DiscoverySave::SaveFoundControllers(const QList<DiscoveryRow>& rows, const Options& options) {
    bool written = false;
    for (const DiscoveryRow& row : rows) {
        if (!Listed(row))
            continue;
        const Comparison comparison = CompareWithDatabase(row);
        // Here continue moves on to the next row, return ends the whole save, and break only
        // leaves the switch for the writes below.
        switch (comparison) {
        case Comparison::Same:
            continue;
        case Comparison::Error:
            return;
        case Comparison::LowerModel:
            messages_.Error(FindCentralesTexts(txtModelDiffers));
            return;
        case Comparison::New:
        case Comparison::Different:
            break;
        }
        // Asked just before the first write, so a list that matches the database closes without a
        // question; written then keeps it from coming back.
        if (!written && options.titleBarClose &&
            messages_.Question(MessageTable::Textes(kTextSaveQuestion), MessageButtons::YesNo) !=
                MessageAnswer::Yes)
            return;
        written = true;
        // The row must exist before UpdateControllerRow, whose UPDATE would otherwise match
        // nothing.
        if (comparison == Comparison::New &&
            !SiteOperationSupport::IsSuccess(
                site_.AddController(ControllerNumber(row.number.toInt()), row.model))) {
            messages_.Error(MessageTable::Textes(kTextCreationError));
            return;
        }
        UpdateControllerRow(row, options);
        SaveIdentification(row, options.operatorCode);
    }
    if (written)
        SaveConnexion(rows);
}

} // namespace tess
