// tests/fen_helpers.h: FENs for the tests of the evaluations: a position
// seen from the other side, and the positions of the test data.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The FEN of the same position seen from the other side: board mirrored top
// to bottom, colours, side to move, castling rights and en passant swapped.
inline std::string mirrorFen(const std::string& fen) {
    std::istringstream in(fen);
    std::string board, side, castle, ep, rest;
    in >> board >> side >> castle >> ep;
    std::getline(in, rest);

    std::vector<std::string> rows;
    std::stringstream rowsIn(board);
    for (std::string row; std::getline(rowsIn, row, '/');) rows.push_back(row);
    std::reverse(rows.begin(), rows.end());
    std::string mirrored;
    for (const std::string& row : rows) {
        if (!mirrored.empty()) mirrored += '/';
        for (char c : row)
            mirrored +=
                std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c);
    }

    std::string rights;
    for (char c : std::string("kqKQ"))
        if (castle.find(c) != std::string::npos)
            rights +=
                std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c);
    if (rights.empty()) rights = "-";
    if (ep != "-") ep[1] = ep[1] == '3' ? '6' : '3';
    return mirrored + (side == "w" ? " b " : " w ") + rights + " " + ep + rest;
}

// FENs of every EPD file of the test data (text before the first ';').
inline std::vector<std::string> epdFens() {
    std::vector<std::string> fens;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(TARN_TEST_DATA))
        if (entry.path().extension() == ".epd") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            std::string fen = line.substr(0, line.find(';'));
            while (!fen.empty() && std::isspace(static_cast<unsigned char>(fen.back())))
                fen.pop_back();
            if (!fen.empty() && fen[0] != '#') fens.push_back(fen);
        }
    }
    return fens;
}
