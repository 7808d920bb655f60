// Import of the flat key=value settings file of older clients (read through
// wxFileConfig). Keys are prefix + "_" + name: "main" for program-wide values,
// "pf001" for the one character's settings. Every entry read is deleted, so
// the old entries disappear once they have been taken over.
#pragma once

class wxFileConfig;
class wxString;

// Reads the base-10 number under the key; 1 when the key exists and holds a number.
int config_read_int(wxFileConfig* file, const char* prefix, const char* name, int* out);
// Reads the text under the key; 1 when the key exists.
int config_read_string(wxFileConfig* file, const char* prefix, const char* name, wxString* out);
// Deletes the key, and its group when that leaves it empty.
void config_delete_entry(wxFileConfig* file, const char* prefix, const char* name);
void config_write_int(wxFileConfig* file, const char* prefix, const char* name, int value);
void config_write_string(wxFileConfig* file, const char* prefix, const char* name, const wxString& value);

// Takes the voting values and the character's settings over into the
// settings store, deleting every entry it read.
void load_and_nuke_oldstyle_system_config(wxFileConfig* file);
