// A font file of the program folder made available to this process only.
#pragma once

#include <QString>

namespace nx {

class PrivateFont {
public:
    // folder: the program folder, ending in "/".
    explicit PrivateFont(QString folder) : folder_(std::move(folder)) {}
    ~PrivateFont() { Release(); }
    PrivateFont(const PrivateFont&) = delete;
    PrivateFont& operator=(const PrivateFont&) = delete;

    // relativePath under the program folder ("Font/Tessaron-Regular.otf").
    // False when the file is missing, unreadable or not a font.
    bool Load(const QString& relativePath);
    void Release();
    bool IsLoaded() const { return id_ >= 0; }

private:
    QString folder_;
    int id_ = -1;
};

}  // namespace nx
