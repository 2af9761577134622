#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace tess {

// The wizard's summary: seven blocks, one per step, each a title line followed by value
// lines; an empty block shows nothing.
class HistoryFilterSummary {
public:
    static constexpr int BlockCount = 7;

    void Clear();
    void ClearBlock(int step);
    // Block `step` becomes its title followed by `lines`.
    void SetBlock(int step, const QStringList& lines);
    const QStringList& Block(int step) const { return blocks_.at(size_t(step)); }
    // Every block in step order.
    QStringList Lines() const;
    // Titles of the steps' blocks: the wizard's texts 0 to 5, then "Evènements".
    static QString Title(int step);

private:
    std::array<QStringList, BlockCount> blocks_;
};

} // namespace tess
