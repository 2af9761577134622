/*
 * Joins the pieces of a status block and lets only a complete one replace the stored block.
 */
#include "common/CentralisationAnswer.h"

namespace tess {

bool CentralisationAnswer::Take(const QByteArray& data, bool statusExpected) {
    if (statusExpected) {
        gathered_ += data;
        if (gathered_.size() < Size)
            return false;
        // Pieces of 6 and 5 bytes make a block; 6 and 7 make 13 and are dropped, though the
        // command still counts as answered.
        if (gathered_.size() == Size)
            block_ = gathered_;
        gathered_.clear();
        return true;
    }
    if (data.size() <= Size)
        block_.replace(0, data.size(), data);
    return true;
}

} // namespace tess
