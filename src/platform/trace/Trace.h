// Trace events: one JSON object per line, for tests, scripts and tools that watch a run.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace hd {

using TraceFields = nlohmann::ordered_json;

class Trace {
public:
    using Listener = std::function<void(std::string_view event, const TraceFields& record)>;

    // Writes every later event to `path`; false when the file cannot be opened.
    static bool OpenFile(const std::string& path);
    static void CloseFile();
    // True once a line could not be written in full to the file of OpenFile.
    static bool WriteFailed();
    static void Emit(std::string_view event, TraceFields fields = TraceFields::object());
    static int AddListener(Listener listener);
    static void RemoveListener(int id);
    // A 32-bit float as a trace number that reads back to the same float.
    static double Float(float f);
};

}  // namespace hd
