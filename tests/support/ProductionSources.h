#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace tess::test {

// The programs' own sources as the source scans read them (the attachments outside the server
// gate, the file openings outside the shared folders' gate): every .cpp and .h under the
// production folders, and their code with what is no code taken out.
class ProductionSources {
public:
    // The checkout's root, and the folders of the programs' code under it.
    static QString Root();
    static const QStringList& Folders();

    // Every production source: its path under the root, and its text. A file that cannot be
    // read is listed with its text empty, so that a scan does not pass it in silence.
    static QMap<QString, QString> Read();

    // The code alone: comments, #include lines and the contents of literals go (a text may well
    // say "open("); a block comment keeps its line breaks, so that line numbers stay true.
    static QString CodeOf(const QString& text);
};

} // namespace tess::test
