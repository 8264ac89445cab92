#pragma once

#include <QByteArray>

// The parts of files this process has in its memory through its mappings (the program, its
// libraries, mapped fonts): a line per run of pages, "OFFSET BYTES PATH", offset and bytes in
// the file, the path as the mapping names it. Pages of a mapping the process never touched
// are not there, whatever the page cache holds (the kernel's read-ahead around them).
QByteArray MappedFilePages();
