// Parts of a path: folder, file name and extension, a path with another extension, and a
// file name joined to a folder. Pure text work with '/' as the separator: nothing is looked up
// on disk, and any byte other than '/' and '.' is kept as it is.
#include "functions.h"

namespace tsrun {
namespace {

// Where the file name starts: after the last '/'.
std::size_t nameStart(const std::string &path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// Where the extension starts (its '.'), or path.size() when there is none. A name's leading
// dot (".profile") starts no extension.
std::size_t extensionStart(const std::string &path) {
    std::size_t name = nameStart(path), dot = path.rfind('.');
    return dot == std::string::npos || dot <= name ? path.size() : dot;
}

} // namespace

Value dirnameOf(Runtime &rt, const Args &args) {
    std::string path = evalText(rt, args[0]);
    std::size_t name = nameStart(path);
    if (name == 0) return textValue(".");
    return textValue(name == 1 ? "/" : path.substr(0, name - 1));
}

Value basenameOf(Runtime &rt, const Args &args) {
    std::string path = evalText(rt, args[0]);
    return textValue(path.substr(nameStart(path)));
}

Value extnameOf(Runtime &rt, const Args &args) {
    std::string path = evalText(rt, args[0]);
    return textValue(path.substr(extensionStart(path)));
}

Value withextOf(Runtime &rt, const Args &args) {
    std::string path = evalText(rt, args[0]), ext = evalText(rt, args[1]);
    if (!ext.empty() && ext[0] != '.') ext.insert(0, 1, '.');
    return textValue(joinText(rt, path.substr(0, extensionStart(path)), ext));
}

Value joinpathOf(Runtime &rt, const Args &args) {
    std::string folder = evalText(rt, args[0]), name = evalText(rt, args[1]);
    if (folder.empty() || (!name.empty() && name[0] == '/')) return textValue(name);
    if (folder.back() != '/') folder += '/';
    return textValue(joinText(rt, folder, name));
}

} // namespace tsrun
