// Qt WebEngine's own engine frees some of its objects through a pointer to a smaller type, inside the
// library, when a page closes. AddressSanitizer sees every delete and would end this program there, so its
// check of the deleted size is off for this program alone; every other check stays on.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif
