#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Linked into a test, makes the process see file system behaviour this machine's file
// systems do not show: another kind of file system, a name limit reported otherwise than
// it is enforced, renames without the safe forms, another writer between two calls. What
// is not set goes to the system unchanged; reset() sets nothing.
namespace FileSystemStandIn {

void reset();
// The kind statfs reports for every file system (its magic number).
void reportKind(unsigned long magic);
// pathconf reports reported as the longest name; renames refuse, as too long, names whose
// last part has more than refusedOver bytes.
void limitNames(long reported, size_t refusedOver);
// Neither a rename that refuses to replace nor hard links, as on FUSE mounts.
void withoutSafeRenames();
// act runs inside the next plain rename, just before it, with its destination.
void beforeRename(std::function<void(const std::string &to)> act);
// The next plain rename fails with error.
void failRename(int error);

} // namespace FileSystemStandIn
