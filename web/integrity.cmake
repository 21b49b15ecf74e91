# Writes DIR/integrity.json: the size in bytes and the SHA-256 of every file of the site (the program, its
# data, the music's pieces and loop points, the page's html, modules, icons, app manifest and preview), so
# that the page can tell a missing, short or damaged file from a good one before it uses it, and the
# offline worker knows what to keep and which site it kept (its copy is named by this list's content).
# Run as: cmake -DDIR=site -P integrity.cmake
file(GLOB_RECURSE names RELATIVE ${DIR} ${DIR}/*.html ${DIR}/*.js ${DIR}/*.wasm ${DIR}/*.data ${DIR}/*.mp3
     ${DIR}/*.json ${DIR}/*.png ${DIR}/*.jpg ${DIR}/*.webmanifest)
list(REMOVE_ITEM names integrity.json)
list(SORT names)
set(entries "")
foreach(name ${names})
    file(SIZE "${DIR}/${name}" size)
    file(SHA256 "${DIR}/${name}" hash)
    list(APPEND entries "    \"${name}\": { \"size\": ${size}, \"sha256\": \"${hash}\" }")
endforeach()
list(JOIN entries ",\n" body)
file(WRITE "${DIR}/integrity.json.new" "{\n  \"files\": {\n${body}\n  }\n}\n")
file(RENAME "${DIR}/integrity.json.new" "${DIR}/integrity.json")
