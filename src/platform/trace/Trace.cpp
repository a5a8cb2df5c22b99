// Trace sink: an optional file plus in-process listeners.
#include "platform/trace/Trace.h"

#include <map>
#include <memory>

#include "platform/storage/JsonFloat.h"
#include "platform/time/Clock.h"

namespace hd {
namespace {

// The `unique_ptr` in Sink never calls its deleter on null, so `fclose` needs no check here.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

struct Sink {
    std::unique_ptr<std::FILE, FileCloser> file;
    bool writeFailed = false;
    std::map<int, Trace::Listener> listeners;
    int nextId = 1;
};

Sink& TheSink() {
    // Built on first use, so an event emitted during another file's static initialisation still
    // finds a constructed sink.
    static Sink sink;
    return sink;
}

}  // namespace

bool Trace::OpenFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    // The previous file closes only here, after the new one has opened; a failed open leaves the
    // old trace running.
    TheSink().file.reset(f);
    TheSink().writeFailed = false;
    return true;
}

void Trace::CloseFile() { TheSink().file.reset(); }

void Trace::Emit(std::string_view event, TraceFields fields) {
    TraceFields record = TraceFields::object();
    record["t"] = Clock::Now();
    record["ev"] = std::string(event);
    // Copied after `t` and `ev`, which therefore come first in the ordered object; a field with
    // either name overwrites the value in place.
    for (auto& [key, value] : fields.items()) record[key] = value;
    Sink& sink = TheSink();
    if (sink.file) {
        // Paths come from the system and need not be UTF-8: such bytes become U+FFFD.
        std::string line = record.dump(-1, ' ', false, TraceFields::error_handler_t::replace) + "\n";
        // Flushing each line keeps finished events on file if the process dies, and shows a write
        // error at the event that met it.
        if (std::fwrite(line.data(), 1, line.size(), sink.file.get()) != line.size() ||
            std::fflush(sink.file.get()) != 0) {
            sink.writeFailed = true;
        }
    }
    // A listener may remove itself; iterate over a snapshot.
    auto listeners = sink.listeners;
    for (auto& [id, listener] : listeners) listener(event, record);
}

bool Trace::WriteFailed() { return TheSink().writeFailed; }

int Trace::AddListener(Listener listener) {
    Sink& sink = TheSink();
    // Ids only grow and are not reused, so removing a stale id cannot drop a newer listener.
    sink.listeners[sink.nextId] = std::move(listener);
    return sink.nextId++;
}

void Trace::RemoveListener(int id) { TheSink().listeners.erase(id); }

double Trace::Float(float f) { return JsonFloat(f); }

}  // namespace hd
