#pragma once
// The signature search over every sector of the open source.

// Searches the source for the file types of the selected signature list and
// adds what it finds under "Raw Data". Returns the run flag.
int CarveSignatures();
