// The values of the properties that no card control carries, kept in a small
// text file so that a read returns what was last written, across restarts.
// One line per property: "<flow> <name> <value>", flow 0 playback, 1 recording.
// Each change rewrites the file through a temporary file and a rename, so a
// crash leaves the old file or the new one, never a part of either.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace nx::audioconf {

class StateStore {
  public:
    // path empty: values are kept in memory only.
    explicit StateStore(std::string path);

    // Reads the file; lines that do not parse are skipped.
    void Load();
    std::optional<double> Get(int32_t flow, const std::string& name) const;
    // False when the file could not be written (the value is kept in memory).
    bool Set(int32_t flow, const std::string& name, double value);

    const std::string& Path() const { return path_; }
    // $XDG_CONFIG_HOME/NX-RB31/audioconf.state (~/.config when unset); empty
    // when neither that nor HOME is known.
    static std::string DefaultPath();

  private:
    bool Save() const;
    std::string path_;
    std::map<std::pair<int32_t, std::string>, double> values_;
};

}  // namespace nx::audioconf
