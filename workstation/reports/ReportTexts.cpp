/*
 * Serves the report preview's texts from one French and Spanish table whose row number is the
 * value of ReportTexts::Text, so a new text needs its enum value and its row at the same position.
 */
#include "workstation/reports/ReportTexts.h"

namespace tess {

namespace {

struct Pair {
    const char* french;
    const char* spanish;
};

// In the order of ReportTexts::Text.
constexpr Pair kTexts[] = {
    {"Aperçu avant impression", "Vista preliminar"},
    {"Imprimer", "Imprimir"},
    {"Exporter en PDF", "Exportar a PDF"},
    {"Zoom avant", "Ampliar"},
    {"Zoom arrière", "Reducir"},
    {"Page entière", "Página completa"},
    {"Largeur de page", "Ancho de página"},
    {"Première page", "Primera página"},
    {"Page précédente", "Página anterior"},
    {"Page suivante", "Página siguiente"},
    {"Dernière page", "Última página"},
    {"Fermer", "Cerrar"},
    {"Fichiers PDF (*.pdf)", "Archivos PDF (*.pdf)"},
    {"Le fichier PDF n'a pas pu être écrit.", "No se ha podido escribir el archivo PDF."},
    {"Exporter en tableur", "Exportar a hoja de cálculo"},
    {"Classeurs (*.xlsx)", "Libros (*.xlsx)"},
    {"Le classeur n'a pas pu être écrit.", "No se ha podido escribir el libro."},
};
// A missing or surplus row stops the build here; two swapped rows do not.
static_assert(std::size(kTexts) == ReportTexts::TextCount);

} // namespace

bool ReportTexts::IsSpanish(const QString& languageCode) {
    return languageCode == QLatin1String("ESP");
}

QString ReportTexts::Get(Text text, bool spanish) {
    // TextCount is one past the last row, so it must not be passed as a text.
    const Pair& pair = kTexts[text];
    // The literals hold accented letters, hence the decoding as UTF-8.
    return QString::fromUtf8(spanish ? pair.spanish : pair.french);
}

} // namespace tess
