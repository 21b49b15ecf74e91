# Writes DIR/manifest.json: the size in bytes and the SHA-256 of every file the page fetches for the
# demo, so that the page can tell a missing, short or damaged file from a good one before it uses it.
# Run as: cmake -DDIR=site -P manifest.cmake
set(GLIM_CHECKED_FILES glim.js glim.wasm glim.data music.mp3 music-loop.json)
set(entries "")
foreach(name ${GLIM_CHECKED_FILES})
    if(EXISTS "${DIR}/${name}")
        file(SIZE "${DIR}/${name}" size)
        file(SHA256 "${DIR}/${name}" hash)
        list(APPEND entries "    \"${name}\": { \"size\": ${size}, \"sha256\": \"${hash}\" }")
    endif()
endforeach()
list(JOIN entries ",\n" body)
file(WRITE "${DIR}/manifest.json.new" "{\n  \"files\": {\n${body}\n  }\n}\n")
file(RENAME "${DIR}/manifest.json.new" "${DIR}/manifest.json")
