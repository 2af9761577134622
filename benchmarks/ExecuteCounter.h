#pragma once

// Counts the SQL statements a program executes where every one of them goes: the Firebird
// client's execute calls, which the program interposes (it exports these definitions, found
// before the client's; link it with ENABLE_EXPORTS and the dl library). Include it in one
// source of a benchmark program only.

#include <atomic>
#include <dlfcn.h>

namespace tess::bench {

inline std::atomic<long> executedStatements{0};

namespace execute_counter {
// The client's own entries call each other (execute goes through execute2): only the outermost
// call is one statement.
inline thread_local int depth = 0;
struct Counted {
    Counted() {
        if (depth++ == 0)
            ++executedStatements;
    }
    ~Counted() { --depth; }
};

// The client's own entry: next in the search order, or in the client library that the SQL
// driver plugin brought in with local scope.
template <typename Function> Function Next(const char* name) {
    void* found = dlsym(RTLD_NEXT, name);
    if (!found)
        if (void* client = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_NOLOAD))
            found = dlsym(client, name);
    return reinterpret_cast<Function>(found);
}
} // namespace execute_counter

} // namespace tess::bench

// The client's execute entries, counted then passed on unchanged.
extern "C" {
using Status = long;
Status isc_dsql_execute(Status* status, void* transaction, void* statement, unsigned short dialect,
                        const void* sqlda) {
    using namespace tess::bench::execute_counter;
    static const auto real =
        Next<Status (*)(Status*, void*, void*, unsigned short, const void*)>("isc_dsql_execute");
    Counted counted;
    return real(status, transaction, statement, dialect, sqlda);
}
Status isc_dsql_execute2(Status* status, void* transaction, void* statement, unsigned short dialect,
                         const void* in, const void* out) {
    using namespace tess::bench::execute_counter;
    static const auto real =
        Next<Status (*)(Status*, void*, void*, unsigned short, const void*, const void*)>(
            "isc_dsql_execute2");
    Counted counted;
    return real(status, transaction, statement, dialect, in, out);
}
Status isc_dsql_execute_immediate(Status* status, void* database, void* transaction,
                                  unsigned short length, const char* sql, unsigned short dialect,
                                  const void* sqlda) {
    using namespace tess::bench::execute_counter;
    static const auto real =
        Next<Status (*)(Status*, void*, void*, unsigned short, const char*, unsigned short,
                        const void*)>("isc_dsql_execute_immediate");
    Counted counted;
    return real(status, database, transaction, length, sql, dialect, sqlda);
}
}
