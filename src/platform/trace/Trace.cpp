// Trace sink: an optional file plus in-process listeners.
#include "platform/trace/Trace.h"

#include <map>
#include <memory>

#include "platform/storage/JsonFloat.h"
#include "platform/time/Clock.h"

namespace hd {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

struct Sink {
    std::unique_ptr<std::FILE, FileCloser> file;
    std::map<int, Trace::Listener> listeners;
    int nextId = 1;
};

Sink& TheSink() {
    static Sink sink;
    return sink;
}

}  // namespace

bool Trace::OpenFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    TheSink().file.reset(f);
    return true;
}

void Trace::CloseFile() { TheSink().file.reset(); }

void Trace::Emit(std::string_view event, TraceFields fields) {
    TraceFields record = TraceFields::object();
    record["t"] = Clock::Now();
    record["ev"] = std::string(event);
    for (auto& [key, value] : fields.items()) record[key] = value;
    Sink& sink = TheSink();
    if (sink.file) {
        std::string line = record.dump() + "\n";
        std::fwrite(line.data(), 1, line.size(), sink.file.get());
        std::fflush(sink.file.get());
    }
    // A listener may remove itself; iterate over a snapshot.
    auto listeners = sink.listeners;
    for (auto& [id, listener] : listeners) listener(event, record);
}

int Trace::AddListener(Listener listener) {
    Sink& sink = TheSink();
    sink.listeners[sink.nextId] = std::move(listener);
    return sink.nextId++;
}

void Trace::RemoveListener(int id) { TheSink().listeners.erase(id); }

double Trace::Float(float f) { return JsonFloat(f); }

}  // namespace hd
