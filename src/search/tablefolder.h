// search/tablefolder.h: the endgame tables the searches probe. One folder
// at a time, opened between searches by the front ends (UCI's option
// TableFolder, xboard's "egtpath tarn DIR"), read by every searcher thread
// of a search at once.
#pragma once

#include <string>

#include "tables/probe.h"

// The opened tables (largest 0: none). Written only by openSearchTables,
// which runs between searches (the front ends settle every search before a
// command); read by the searcher threads.
extern TableFolder searchTables;
// Times openSearchTables has run: a thread's probe cache holds blocks of the
// folder it last saw and is made anew when this has moved. Written only by
// openSearchTables.
extern unsigned searchTablesOpenings;

// The folder as last given ("" for none).
const std::string& searchTablesPath();

// Opens the tables of dir, or closes them for an empty dir (surrounding
// white space left out), and tells the user how it went (search/frontend.h):
// how many tables opened and of how many men at most, each file refused with
// its fault, or why the folder gives none: then the tables in use stay.
void openSearchTables(const std::string& dir);
