# Writes OUT: a C++ table of every file under SRC (relative path, text), so
# the executable carries them (`ferlow new`'s game template).
file(GLOB_RECURSE files RELATIVE ${SRC} LIST_DIRECTORIES false ${SRC}/* ${SRC}/.*)
list(SORT files)
set(body "// Generated from ${SRC} by cmake/embed_files.cmake; edit the files there.\n")
string(APPEND body "#include \"host/new_game_files.hpp\"\n\nnamespace host {\n\n")
string(APPEND body "const std::vector<EmbeddedFile>& NewGameFiles() {\n    static const std::vector<EmbeddedFile> files = {\n")
foreach(f ${files})
  file(READ ${SRC}/${f} text)
  string(APPEND body "        {\"${f}\", R\"ferlow_embed(${text})ferlow_embed\"},\n")
endforeach()
string(APPEND body "    };\n    return files;\n}\n\n}  // namespace host\n")
file(WRITE ${OUT}.tmp "${body}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUT}.tmp ${OUT})
