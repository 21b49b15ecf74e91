# Run by cpack once the files are installed into its staging folder: every file and folder there gets the
# packages' time, which the Debian generator applies by itself and the tarball's does not.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(
        COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -exec touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +
        COMMAND_ERROR_IS_FATAL ANY)
endif()
