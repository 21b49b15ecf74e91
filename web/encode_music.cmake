# Encodes each of the music's pieces (music-N.wav, as many as glim-web-music cut) from WAV in the data
# folder to MP3 in the site, clearing the pieces of an earlier cut first; ENCODE is ffmpeg's codec
# options. Run as:
# cmake -DFFMPEG=ffmpeg -DDATA=data -DSITE=site "-DENCODE=-c:a libmp3lame ..." -P encode_music.cmake
separate_arguments(ENCODE UNIX_COMMAND "${ENCODE}")
file(GLOB stale ${SITE}/music-*.mp3)
if(stale)
    file(REMOVE ${stale})
endif()
file(GLOB pieces RELATIVE ${DATA} ${DATA}/music-*.wav)
foreach(wav ${pieces})
    string(REGEX REPLACE "\\.wav$" ".mp3" mp3 ${wav})
    execute_process(COMMAND ${FFMPEG} -loglevel error -y -i ${DATA}/${wav} ${ENCODE} ${SITE}/${mp3}
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
