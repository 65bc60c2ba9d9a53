#pragma once
// Lines and hex rows held in memory, for a program that reads a file into them and looks at them
// afterwards (perekod-cli's view, hex and stats): the sinks of line_sinks.h without a window.

#include <cstdint>
#include <memory>
#include <string_view>

#include "hex_rows.h"
#include "line_sinks.h"
#include "line_store.h"

namespace engine {

class StoredLines : public TextLines {
  public:
    std::int64_t count() const override { return lines.count(); }
    LineText lineText(std::int64_t i) const override { return lines.text(i); }
    void replaceLine(std::int64_t i, LineText text) override {
        lines.replace(i, text.bytes(), text.form());
    }
    void appendLine(LineText text) override { lines.append(text.bytes(), text.form()); }
    void remove(std::int64_t i) override { lines.remove(i); }
    std::int64_t removeSelected() override { return lines.removeSelected(); }
    void clear() override { lines.clear(); }
    bool isSelected(std::int64_t i) const override { return lines.isSelected(i); }
    void markSelected(std::int64_t i) override { lines.setSelected(i, true); }

    // Every line is copied: the lines of a mapped file are not kept as places in it.
    LineStore lines;
};

class StoredRows : public HexDump {
  public:
    HexRows& rows() override { return data; }
    const HexRows& rows() const override { return data; }
    std::int64_t count() const override { return data.rowCount(); }
    void clear() override { data.clearAddedRows(); }

    HexRows data;
};

}  // namespace engine
