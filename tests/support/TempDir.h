#pragma once
// A fresh folder under the system temp folder, removed with its contents when
// the object goes away.
#include <string>

namespace tarnwick::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const;
    // Writes bytes to path()/name and returns the full path.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::string path_;
};

// The whole content of a file as bytes; empty when it cannot be read.
std::string readFile(const std::string& path);

} // namespace tarnwick::test
