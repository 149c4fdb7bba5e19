#pragma once

class TVeskoAppServer;

// The server methods of the server classes built into the program, and the
// application methods' login that opens a session.
namespace AppServerProgramMethods
{
void Register(TVeskoAppServer &Server);
}
