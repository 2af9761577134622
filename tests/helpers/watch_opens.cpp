// Another account's watch over folders a step writes (the installer tests): every folder given,
// and every folder below it this account may read, is watched with inotify; each file made,
// moved in, written or changed there is opened at once, as an account racing the step would,
// and the descriptor kept, so that what is written into the file later is read too, whatever
// its mode becomes. Prints "watching <n> folders" once the watches are set, then for each file
// it could open "opened <path>" and, whenever what it reads changes, "read <path>: <text>" (line
// ends and other control characters escaped). Ends on SIGTERM or SIGINT, reading every kept file
// one last time.
//
// Usage: watch_opens <folder>…
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr size_t MaxRead = 64 * 1024;
constexpr size_t MaxKept = 800;
constexpr uint32_t FolderEvents = IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;

struct Kept {
    int fd = -1;
    std::string last;
};

class Watch {
public:
    explicit Watch(int inotify) : inotify_(inotify) {}

    // Watches the folder and the folders below it that this account may read.
    void AddTree(const std::string& folder) {
        const int wd = ::inotify_add_watch(inotify_, folder.c_str(), FolderEvents | IN_ONLYDIR);
        if (wd < 0)
            return;
        folders_[wd] = folder;
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            return;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + "/" + name;
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0)
                continue;
            if (S_ISDIR(st.st_mode))
                AddTree(path);
            else
                Look(path);
        }
        ::closedir(dir);
    }

    size_t Folders() const { return folders_.size(); }

    void Handle(const inotify_event& event) {
        const auto folder = folders_.find(event.wd);
        if (folder == folders_.end() || event.len == 0)
            return;
        const std::string path = folder->second + "/" + event.name;
        if (event.mask & IN_ISDIR) {
            if (event.mask & (IN_CREATE | IN_MOVED_TO))
                AddTree(path);
            return;
        }
        Look(path);
    }

    // Every kept file read one last time.
    void ReadAll() {
        for (auto& [path, kept] : kept_)
            Read(path, kept);
    }

private:
    // Opens the file when this account may (kept), then reads what it holds now.
    void Look(const std::string& path) {
        auto found = kept_.find(path);
        if (found == kept_.end()) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0)
                return;
            struct stat st {};
            if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || kept_.size() >= MaxKept) {
                ::close(fd);
                return;
            }
            std::printf("opened %s\n", path.c_str());
            found = kept_.emplace(path, Kept{fd, {}}).first;
        }
        Read(path, found->second);
    }

    static void Read(const std::string& path, Kept& kept) {
        std::string text(MaxRead, '\0');
        const ssize_t got = ::pread(kept.fd, text.data(), text.size(), 0);
        if (got < 0)
            return;
        text.resize(static_cast<size_t>(got));
        if (text == kept.last)
            return;
        kept.last = text;
        std::string shown;
        for (const unsigned char c : text) {
            if (c == '\n')
                shown += "\\n";
            else if (c == '\r')
                shown += "\\r";
            else if (c < 0x20 || c == 0x7f) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
                shown += escaped;
            } else
                shown += static_cast<char>(c);
        }
        std::printf("read %s: %s\n", path.c_str(), shown.c_str());
        std::fflush(stdout);
    }

    int inotify_;
    std::map<int, std::string> folders_;
    std::map<std::string, Kept> kept_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Usage: %s <folder>…\n", argv[0]);
        return 2;
    }
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    sigprocmask(SIG_BLOCK, &ending, nullptr);
    const int signals = ::signalfd(-1, &ending, SFD_CLOEXEC);
    const int inotify = ::inotify_init1(IN_CLOEXEC);
    if (signals < 0 || inotify < 0) {
        std::perror("watch_opens");
        return 1;
    }
    Watch watch(inotify);
    for (int i = 1; i < argc; ++i)
        watch.AddTree(argv[i]);
    std::printf("watching %zu folders\n", watch.Folders());
    std::fflush(stdout);

    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        pollfd fds[2] = {{inotify, POLLIN, 0}, {signals, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents & POLLIN)
            break;
        const ssize_t got = ::read(inotify, buffer, sizeof buffer);
        for (ssize_t at = 0; got > 0 && at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            watch.Handle(*event);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    watch.ReadAll();
    std::fflush(stdout);
    return 0;
}
