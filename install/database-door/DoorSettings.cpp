/*
 * Turns the door's command line into a `DoorSettings`, or into nothing and a message in `error`.
 * `Parse` walks the arguments as name and value pairs over a struct that starts with its defaults,
 * passing the numeric ones through `Number`. Checks that need the whole line, such as required
 * options and how the two bounds compare, wait until the loop is over. The first problem met ends
 * the parse, so `error` tells of one fault at a time.
 */
#include "install/database-door/DoorSettings.h"

namespace tess {

namespace {

// `value` is written only on success; text that is no whole number or overflows an int fails like
// one out of range.
bool Number(const QString& text, int low, int high, int& value) {
    bool ok = false;
    const int read = text.toInt(&ok);
    if (!ok || read < low || read > high)
        return false;
    value = read;
    return true;
}

} // namespace

QString DoorSettings::Usage() {
    return QStringLiteral("Usage: TessalineDatabaseDoor --port <port> --root <configuration root> "
                          "--lock <lock folder> --data <data folder> [--engine <firebird>] "
                          "[--service-account <account>] [--group <group>] [--log <file>] "
                          "[--silent-ms <ms>] [--total <n>] [--per-account <n>]");
}

std::optional<DoorSettings> DoorSettings::Parse(const QStringList& arguments, QString& error) {
    DoorSettings settings;
    // Starts at 1 to step over the program's name.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& name = arguments.at(i);
        if (i + 1 >= arguments.size()) {
            error = QStringLiteral("%1: a value is missing").arg(name);
            return std::nullopt;
        }
        // The next word is taken as the value whatever it looks like: `--root --lock` makes
        // "--lock" the root, which the absolute path check then refuses. An option given twice
        // keeps its last value.
        const QString value = arguments.at(++i);
        int number = 0;
        if (name == QLatin1String("--port")) {
            if (!Number(value, 1, 65535, number)) {
                error = QStringLiteral("--port: 1 to 65535, not %1").arg(value);
                return std::nullopt;
            }
            settings.port = static_cast<quint16>(number);
        } else if (name == QLatin1String("--root")) {
            settings.instanceRoot = value;
        } else if (name == QLatin1String("--lock")) {
            settings.lockFolder = value;
        } else if (name == QLatin1String("--data")) {
            settings.dataFolder = value;
        } else if (name == QLatin1String("--engine")) {
            settings.engine = value;
        } else if (name == QLatin1String("--service-account")) {
            settings.serviceAccount = value;
        } else if (name == QLatin1String("--group")) {
            settings.group = value;
        } else if (name == QLatin1String("--log")) {
            settings.logFile = value;
        } else if (name == QLatin1String("--silent-ms") || name == QLatin1String("--total") ||
                   name == QLatin1String("--per-account")) {
            // Zero is refused here. The three targets are all int, so the conditional below picks
            // the field to assign.
            if (!Number(value, 1, 1000000, number)) {
                error = QStringLiteral("%1: a positive number, not %2").arg(name, value);
                return std::nullopt;
            }
            (name == QLatin1String("--silent-ms") ? settings.silentMs
             : name == QLatin1String("--total")   ? settings.total
                                                  : settings.perAccount) = number;
        } else {
            error = QStringLiteral("unknown argument %1").arg(name);
            return std::nullopt;
        }
    }
    const std::pair<const char*, const QString*> required[] = {
        {"--root", &settings.instanceRoot},
        {"--lock", &settings.lockFolder},
        {"--data", &settings.dataFolder},
    };
    // Compared after the loop, since either may come first or keep its default. The defaults leave
    // the members 256 - 64 = 192 places; `--total 64` alone is refused, as it would leave them
    // none.
    if (settings.total <= settings.perAccount) {
        error = QStringLiteral("--total must exceed --per-account (%1)").arg(settings.perAccount);
        return std::nullopt;
    }
    // `Number` lets no 0 through, so 0 means the option was never given.
    if (settings.port == 0) {
        error = QStringLiteral("--port is missing");
        return std::nullopt;
    }
    // An option not given is still empty and fails this test too, so one message covers both
    // missing and relative paths.
    for (const auto& [name, value] : required) {
        if (!value->startsWith(QLatin1Char('/'))) {
            error = QStringLiteral("%1: an absolute path is needed").arg(QLatin1String(name));
            return std::nullopt;
        }
    }
    return settings;
}

} // namespace tess
