// A member's race against the engines: exchanges two names of one folder (a folder of its own and
// a link to a folder of another account's) with renameat2(RENAME_EXCHANGE) as fast as it can,
// until the stop file exists, then leaves its own folder under its first name and prints how
// many exchanges it made.
//   exchange_folders <first> <second> <stop file>
#include <cstdio>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "Usage: %s <first> <second> <stop file>\n", argv[0]);
        return 2;
    }
    const char* first = argv[1];
    const char* second = argv[2];
    unsigned long long made = 0;
    struct stat st {};
    while (::stat(argv[3], &st) != 0) {
        for (int i = 0; i < 65536; ++i)
            if (::renameat2(AT_FDCWD, first, AT_FDCWD, second, RENAME_EXCHANGE) == 0)
                ++made;
    }
    if (::lstat(first, &st) == 0 && S_ISLNK(st.st_mode))
        ::renameat2(AT_FDCWD, first, AT_FDCWD, second, RENAME_EXCHANGE);
    std::printf("%llu\n", made);
    return 0;
}
