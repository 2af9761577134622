#pragma once

#include "notification/NotificationTray.h"

#include <QList>
#include <QStringList>

namespace tess::test {

// A notification area that records what the window asks of it; clicks are played by the test.
class RecordingTray : public NotificationTray {
    Q_OBJECT
public:
    struct Call {
        QString action;  // "add", "modify", "delete"
        qint64 icon = 0; // the icon's cache key
        QString tip;
        int kind = BalloonNone;
        QString title;
        QString text;
    };

    bool available = true;
    QList<Call> calls;

    bool IsAvailable() const override { return available; }
    bool Add() override {
        calls.append({QStringLiteral("add")});
        return available;
    }
    bool Modify(const QIcon& icon, const QString& tip, int kind, const QString& title,
                const QString& text) override {
        calls.append({QStringLiteral("modify"), icon.cacheKey(), tip, kind, title, text});
        return available;
    }
    bool Delete() override {
        calls.append({QStringLiteral("delete")});
        return available;
    }

    // The texts of the balloons shown, in order.
    QStringList Balloons() const {
        QStringList texts;
        for (const Call& call : calls)
            if (call.action == QLatin1String("modify") && call.kind != BalloonNone)
                texts << call.text;
        return texts;
    }
    QList<Call> Modifies() const {
        QList<Call> modifies;
        for (const Call& call : calls)
            if (call.action == QLatin1String("modify"))
                modifies << call;
        return modifies;
    }
    const Call& Last() const { return calls.last(); }

    void Click() { emit Clicked(); }
};

} // namespace tess::test
