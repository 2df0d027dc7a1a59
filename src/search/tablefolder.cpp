// search/tablefolder.cpp: opening and closing the searches' endgame tables.
#include "search/tablefolder.h"

#include <utility>

#include "search/frontend.h"

TableFolder searchTables;
unsigned searchTablesOpenings = 0;

namespace {

std::string givenPath;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Each line of text told to the user, after prefix.
void tellLines(const std::string& prefix, const std::string& text) {
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        const std::string line = prefix + text.substr(from, end - from);
        tellUser(Tell::always, line.c_str());
        from = end + 1;
    }
}

}  // namespace

const std::string& searchTablesPath() { return givenPath; }

void openSearchTables(const std::string& value) {
    std::size_t first = 0, last = value.size();
    while (first < last && isBlank(value[first])) ++first;
    while (last > first && isBlank(value[last - 1])) --last;
    const std::string dir = value.substr(first, last - first);
    if (dir.empty()) {
        ++searchTablesOpenings;
        searchTables = TableFolder{};
        givenPath.clear();
        tellUser(Tell::always, "tables: none in use");
        return;
    }
    // "N tables in DIR" (or why the folder cannot be read), then each
    // refused file with its fault.
    TableFolder opened;
    std::string report;
    const bool sound = openTableFolder(dir, opened, report);
    if (report.empty()) report = "no table in " + dir;
    const std::size_t cut = report.find('\n');
    std::string head = "tables: " + report.substr(0, cut);
    if (sound) head += ", up to " + std::to_string(opened.largest) + " men";
    tellUser(Tell::always, head.c_str());
    if (cut != std::string::npos) tellLines("tables: refused ", report.substr(cut + 1));
    if (sound) {
        ++searchTablesOpenings;
        searchTables = std::move(opened);
        givenPath = dir;
        return;
    }
    // The tables in use, if any, stay.
    const std::string kept = searchTables.largest == 0
                                 ? std::string("tables: none in use")
                                 : "tables: the " + std::to_string(searchTables.files.size()) +
                                       " tables in " + givenPath + " stay in use";
    tellUser(Tell::always, kept.c_str());
}
