// SPDX-License-Identifier: GPL-3.0-or-later
// Just enough of a value-change dump reader for the tests: the $var names and
// every change after the header.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace test {

struct Change {
    uint64_t time;
    std::string name, value;
};

struct Dump {
    std::string header;
    std::vector<std::string> names;
    std::vector<Change> changes;

    explicit Dump(const std::string& text) {
        std::istringstream in(text);
        std::map<std::string, std::string> nameOf;
        std::string line;
        while (std::getline(in, line) && line != "$enddefinitions $end") {
            header += line + "\n";
            std::istringstream words(line);
            std::string var, kind, width, code, name, range;
            if (words >> var >> kind >> width >> code >> name && var == "$var") {
                if (words >> range && range != "$end") name += range;
                names.push_back(name);
                nameOf[code] = name;
            }
        }
        uint64_t time = 0;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '$') continue;
            if (line[0] == '#') {
                time = std::stoull(line.substr(1));
            } else if (line[0] == 'b') {
                const size_t space = line.find(' ');
                changes.push_back({time, nameOf.at(line.substr(space + 1)), line.substr(1, space - 1)});
            } else {
                changes.push_back({time, nameOf.at(line.substr(1)), line.substr(0, 1)});
            }
        }
    }
    // The value at `time`, changes made at that moment included; by default the last one.
    std::string At(const std::string& name, uint64_t time = std::numeric_limits<uint64_t>::max()) const {
        std::string value;
        for (const Change& c : changes)
            if (c.time <= time && c.name == name) value = c.value;
        return value;
    }
    std::vector<uint64_t> Edges(const std::string& name, const std::string& to) const {
        std::vector<uint64_t> times;
        for (const Change& c : changes)
            if (c.name == name && c.value == to) times.push_back(c.time);
        return times;
    }
    // The first time after `from` at which `name` changes to `to`.
    uint64_t Next(const std::string& name, const std::string& to, uint64_t from) const {
        for (const Change& c : changes)
            if (c.time > from && c.name == name && c.value == to) return c.time;
        return 0;
    }
};

}  // namespace test
