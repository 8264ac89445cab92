#pragma once

class QString;
class TProblems;

// Makes a starting disc in folder, which must not exist yet or be empty: the sample disc's skin
// with its high-resolution partners, commented sources in src/ (menu.txt, skin.txt) with an
// item for each thing an item can do and a button for every command, the files they name and
// one music track, and the content files built from the sources into Dane/. Nothing that is
// there is ever overwritten: a folder that holds anything is refused, and a failure takes back
// what was written. Returns false with the problems then; files counts what was written.
bool MakeNewDisc(const QString &folder, TProblems &problems, int &files);
