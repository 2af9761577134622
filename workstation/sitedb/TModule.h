#pragma once

#include <QString>
#include <QtGlobal>

namespace tess {

// One module placed on a controller bus in the site wizard: a reader-interface module (4330
// one door, 4350 two doors: two readers each) or an input/output module (4390, eight relays).
struct TModule {
    static constexpr qint32 Reader4330 = 4330;
    static constexpr qint32 Reader4350 = 4350;
    static constexpr qint32 Vxm4390 = 4390;

    qint32 Model = 0;
    // 0 to 7 for reader-interface modules, 0 to 15 for input/output modules.
    qint32 Address = 0;
    // Reader-interface module: its first reader's label. Input/output module: its node text.
    QString FirstLabel;
    // Reader-interface module: its second reader's label. Input/output module: empty.
    QString SecondLabel;

    bool IsReaderModule() const { return IsReaderModel(Model); }
    static bool IsReaderModel(qint32 model) { return model == Reader4330 || model == Reader4350; }
    static bool IsKnownModel(qint32 model) { return IsReaderModel(model) || model == Vxm4390; }

    // The text of the module's top-level node: "QRN 4330 n° : 3", or `FirstLabel` for an
    // input/output module.
    QString NodeText() const;
    // "VXM 4390 n° : " followed by the address.
    static QString VxmLabel(qint32 address);
};

} // namespace tess
