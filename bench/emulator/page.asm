; page.asm: the work of one pass of an article page of the magazine, as a DOS
; .COM program, to measure what a DOS emulator costs running such a loop.
;
;   nasm -f bin -i bench/emulator/ -o PAGE.COM bench/emulator/page.asm
;
; Mode 13h over a background of colour bands; then, pass after pass until Esc
; and with no wait, as the page's loop has none: the four level meters drawn
; (each an 11-pixel mark at row 173 + level / 3 in colour 25 + level / 3, the
; 19 rows above it black) and the keyboard polled (INT 16h AH=01h). There is
; no music here to give the levels: a level jumps to full at a "note" of its
; channel and falls a little at each vertical retrace, the notes coming every
; 9 to 23 retraces.
        cpu     286
        org     100h
        jmp     start

%include "bands.inc"

CHANNELS        equ     4
METER_SPACING   equ     50              ; meter n's centre column is 50 n
METER_HALF      equ     5
METER_ZERO_ROW  equ     173
METER_ZERO_COL  equ     25
CLEARED_ROWS    equ     19
FULL_LEVEL      equ     64
FALL_PER_FRAME  equ     3
STATUS_PORT     equ     3DAh            ; bit 3: vertical retrace
IN_RETRACE      equ     08h
KEY_ESC         equ     01h             ; scan code

start:
        mov     ax, 0013h               ; 320x200, 256 colours
        int     10h
        mov     ax, SCREEN_SEG
        mov     es, ax
        call    draw_bands

pass:
        call    follow_retrace
        xor     bx, bx                  ; BX: channel index 0..3
.meter:
        call    draw_meter
        inc     bx
        cmp     bx, CHANNELS
        jne     .meter
        mov     ah, 01h                 ; a key waiting? ZF clear if so
        int     16h
        jz      pass
        xor     ah, ah                  ; take it
        int     16h
        cmp     ah, KEY_ESC
        jne     pass

        mov     ax, 0003h               ; back to text mode, back to DOS
        int     10h
        mov     ax, 4C00h
        int     21h

; Moves the levels on once for each retrace begun since the last pass.
follow_retrace:
        mov     dx, STATUS_PORT
        in      al, dx
        and     al, IN_RETRACE
        mov     ah, [was_in_retrace]
        mov     [was_in_retrace], al
        cmp     al, ah
        jbe     .done                   ; no retrace began
        xor     bx, bx
.channel:
        dec     byte [until_note + bx]
        jnz     .fall
        mov     al, [note_every + bx]
        mov     [until_note + bx], al
        mov     byte [level + bx], FULL_LEVEL
        jmp     .next
.fall:
        mov     al, [level + bx]
        sub     al, FALL_PER_FRAME
        jnc     .keep
        xor     al, al
.keep:
        mov     [level + bx], al
.next:
        inc     bx
        cmp     bx, CHANNELS
        jne     .channel
.done:
        ret

; Draws meter BX + 1: the mark row, then the cleared rows above it.
draw_meter:
        mov     al, [level + bx]
        xor     ah, ah
        mov     cl, 3
        div     cl                      ; AL = level / 3
        mov     dl, al                  ; the mark's colour 25 + step
        add     dl, METER_ZERO_COL
        xor     ah, ah
        add     ax, METER_ZERO_ROW      ; the mark's row
        mov     cx, SCREEN_WIDTH
        push    dx
        mul     cx
        pop     dx
        mov     di, ax                  ; DI = row * 320 + centre - half width
        mov     al, bl
        inc     al
        mov     ah, METER_SPACING
        mul     ah
        add     ax, -METER_HALF
        add     di, ax
        mov     al, dl
        mov     cx, 2 * METER_HALF + 1
        rep     stosb
        xor     al, al
        mov     dx, CLEARED_ROWS
.clear:
        sub     di, SCREEN_WIDTH + 2 * METER_HALF + 1
        mov     cx, 2 * METER_HALF + 1
        rep     stosb
        dec     dx
        jnz     .clear
        ret

was_in_retrace  db      0
level           db      0, 0, 0, 0
until_note      db      1, 1, 1, 1
note_every      db      12, 17, 23, 9
