/* Preloaded into 32-bit Wine when it runs under qemu-user (scripts/wine32).
 *
 * Wine reserves its address ranges with MAP_FIXED_NOREPLACE and relies on
 * the kernel's answer: the address asked for, or EEXIST. qemu-user 7.2
 * takes the flag as a hint and may map elsewhere, which leaves Wine unable
 * to set up its memory. Here such a mapping is undone and fails with
 * EEXIST, as the kernel answers.
 *
 * Built with gcc -m32 -nostdlib: no 32-bit C library is needed to build it;
 * the symbols below come from the C library of the process at run time.
 * The numbers are those of the Linux i386 ABI. */

#define MAP_FIXED_NOREPLACE 0x100000
#define SYS_mmap2 192
#define EINVAL 22
#define EEXIST 17
#define MAP_FAILED ((void*)-1)

long syscall(long number, ...);
int munmap(void* address, unsigned long length);
int* __errno_location(void);

void* mmap64(void* address, unsigned long length, int protection, int flags, int fd,
             long long offset) {
  /* mmap2 takes the offset in pages of 4096 bytes. */
  if (offset & 4095) {
    *__errno_location() = EINVAL;
    return MAP_FAILED;
  }
  void* result = (void*)syscall(SYS_mmap2, address, length, protection, flags, fd,
                                (unsigned long)((unsigned long long)offset >> 12));
  if ((flags & MAP_FIXED_NOREPLACE) && result != MAP_FAILED && result != address) {
    munmap(result, length);
    *__errno_location() = EEXIST;
    return MAP_FAILED;
  }
  return result;
}

void* mmap(void* address, unsigned long length, int protection, int flags, int fd, long offset) {
  return mmap64(address, length, protection, flags, fd, offset);
}
