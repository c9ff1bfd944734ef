#pragma once

// The program's subsystems: each registers its screens and data modules with the shell through
// its own function. Start-up calls this once, before anything is created.
void RegistrarSubsistemas();
