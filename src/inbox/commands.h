// The reading subcommands of quindle-inbox. Each takes its own arguments (argv[0] the
// subcommand's name), prints on standard output, names each file that fails on standard error,
// and returns the exit status: 0, 1 when a file failed or the output could not be written; a
// usage mistake ends the program with 2.
#pragma once

// list [--json] [DIR]
int RunList(int argc, char** argv);
// show [--raw] FILE...
int RunShow(int argc, char** argv);
// export --csv|--json [DIR]
int RunExport(int argc, char** argv);
