#pragma once

class QWidget;

namespace tess {

class TdmApplication;

// Decides whether one tile of the home window may be enabled. The tile's object name is its
// right key; the session is read from the application module at every update, so that the
// enabler always sees the session of the moment.
class Enabler {
public:
    // `tile` is not owned; both outlive the enabler.
    Enabler(QWidget* tile, const TdmApplication& application);
    virtual ~Enabler() = default;

    Enabler(const Enabler&) = delete;
    Enabler& operator=(const Enabler&) = delete;

    virtual bool IsEnabled() = 0;

    // Disables the tile, then enables it when `IsEnabled` holds and the current session's
    // operator holds `RightConsult` on the tile's name. A failure throws the message-table text
    // "Lors de l'activation de la tuile" followed by the tile's name and a double quote, with
    // the cause nested; the tile then stays disabled.
    void Update();

protected:
    QWidget* Tile() const { return tile_; }

private:
    QWidget* tile_;
    const TdmApplication& application_;
};

} // namespace tess
