; menu.asm: the work of one pass of the magazine's main menu, as a DOS .COM
; program, to measure what a DOS emulator costs running such a loop.
;
;   nasm -f bin -i bench/emulator/ -o MENU.COM bench/emulator/menu.asm
;
; Mode 13h over a background of colour bands; then, pass after pass until Esc:
; an 18x18 sprite drawn at its place, which bobs one column a pass between
; columns 130 and 143 as the menu's arrow does; a 10 ms wait, busy as the DOS
; run-times' delay was (a loop calibrated against one BIOS timer tick at
; start); the keyboard polled (INT 16h AH=01h; Up and Down move the sprite by
; a button's 20 rows); the mouse polled (INT 33h AX=3).
        cpu     286
        org     100h
        jmp     start

%include "bands.inc"

SPRITE_SIZE     equ     18
BOB_LEFT        equ     130
BOB_RIGHT       equ     143
STRIP_WIDTH     equ     BOB_RIGHT - BOB_LEFT + SPRITE_SIZE
ROW_STEP        equ     20
TOP_ROW         equ     2
BOTTOM_ROW      equ     182
PASS_WAIT_MS    equ     10
TICK_MS         equ     55              ; the BIOS timer's 18.2 Hz
BIOS_DATA_SEG   equ     0040h
TIMER_TICKS     equ     006Ch           ; its tick count, in the BIOS data
KEY_ESC         equ     01h             ; scan codes
KEY_UP          equ     48h
KEY_DOWN        equ     50h

start:
        call    calibrate_delay
        mov     ax, 0013h               ; 320x200, 256 colours
        int     10h
        mov     ax, SCREEN_SEG
        mov     es, ax
        call    draw_background
        xor     ax, ax                  ; mouse reset, then show its pointer
        int     33h
        mov     ax, 1
        int     33h

pass:
        call    draw_sprite
        call    bob
        call    delay
        mov     ah, 01h                 ; a key waiting? ZF clear if so
        int     16h
        jz      .mouse
        xor     ah, ah                  ; take it
        int     16h
        cmp     ah, KEY_ESC
        je      quit
        call    move_row
.mouse:
        mov     ax, 3                   ; buttons in BX, position in CX, DX
        int     33h
        jmp     pass

quit:
        mov     ax, 0003h               ; back to text mode, back to DOS
        int     10h
        mov     ax, 4C00h
        int     21h

; The bands, and the strip the sprite bobs in black.
draw_background:
        call    draw_bands
        xor     ax, ax
        mov     dx, 200
        jmp     clear_strip

; Blackens the sprite's rows (before it moves a row).
erase_sprite:
        mov     ax, [sprite_y]
        mov     dx, SPRITE_SIZE
        ; fall through

; Blackens DX rows from row AX of the strip the sprite bobs in.
clear_strip:
        mov     cx, SCREEN_WIDTH
        push    dx
        mul     cx
        pop     dx
        add     ax, BOB_LEFT
        mov     di, ax
        xor     al, al
.row:
        mov     cx, STRIP_WIDTH
        rep     stosb
        add     di, SCREEN_WIDTH - STRIP_WIDTH
        dec     dx
        jnz     .row
        ret

; Draws the sprite opaque at (sprite_x, sprite_y): its first and last
; columns are black like the strip, so moving one column a pass leaves no
; trail.
draw_sprite:
        mov     ax, [sprite_y]
        mov     cx, SCREEN_WIDTH
        mul     cx
        add     ax, [sprite_x]
        mov     di, ax
        mov     si, sprite
        mov     dx, SPRITE_SIZE
.row:
        mov     cx, SPRITE_SIZE
        rep     movsb
        add     di, SCREEN_WIDTH - SPRITE_SIZE
        dec     dx
        jnz     .row
        ret

; One column on in the bob's direction, turning at either end.
bob:
        mov     ax, [sprite_x]
        add     ax, [sprite_dx]
        mov     [sprite_x], ax
        cmp     ax, BOB_LEFT
        je      .turn
        cmp     ax, BOB_RIGHT
        jne     .done
.turn:
        neg     word [sprite_dx]
.done:
        ret

; Up or Down (scan code in AH) moves the sprite a row of buttons, wrapping.
move_row:
        mov     bx, -ROW_STEP
        cmp     ah, KEY_UP
        je      .move
        mov     bx, ROW_STEP
        cmp     ah, KEY_DOWN
        jne     .done
.move:
        call    erase_sprite
        mov     ax, [sprite_y]
        add     ax, bx
        cmp     ax, TOP_ROW
        jge     .not_above
        mov     ax, BOTTOM_ROW
.not_above:
        cmp     ax, BOTTOM_ROW
        jle     .not_below
        mov     ax, TOP_ROW
.not_below:
        mov     [sprite_y], ax
.done:
        ret

; Counts the spin's loops in one BIOS timer tick, from one tick's start to
; the next, into loops_per_ms.
calibrate_delay:
        push    ds
        mov     ax, BIOS_DATA_SEG
        mov     ds, ax
        mov     si, TIMER_TICKS
        mov     bl, [si]
.edge:
        cmp     bl, [si]
        je      .edge
        mov     bl, [si]
        mov     ax, 0FFFFh              ; as many loops as there are
        mov     dx, ax
        call    spin
        pop     ds
        not     ax                      ; the loops run: FFFFFFFFh - left
        not     dx
        mov     cx, TICK_MS
        div     cx
        mov     [loops_per_ms], ax
        ret

; Waits PASS_WAIT_MS by spinning that many milliseconds' loops, against a
; byte that never changes.
delay:
        mov     ax, [loops_per_ms]
        mov     cx, PASS_WAIT_MS
        mul     cx
        mov     si, steady
        mov     bl, [si]
        ; fall through

; Loops DX:AX times, or until the byte at DS:SI is no longer BL; DX:AX is
; left with the loops not run. The same loop times the tick and waits.
spin:
        sub     ax, 1
        sbb     dx, 0
        jc      .done
        cmp     bl, [si]
        je      spin
.done:
        ret

loops_per_ms    dw      0
steady          db      0
sprite_x        dw      BOB_LEFT
sprite_dx       dw      1
sprite_y        dw      TOP_ROW

; 18x18 palette indices: an arrow pointing right, white (15) edged in light
; grey (7), on black.
sprite:
        db      0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0
        db      0,0,0,0,0,0,0,0,0,0,7,0,0,0,0,0,0,0
        db      0,0,0,0,0,0,0,0,0,0,7,7,0,0,0,0,0,0
        db      0,0,0,0,0,0,0,0,0,0,7,15,7,0,0,0,0,0
        db      0,0,0,0,0,0,0,0,0,0,7,15,15,7,0,0,0,0
        db      0,7,7,7,7,7,7,7,7,7,7,15,15,15,7,0,0,0
        db      0,7,15,15,15,15,15,15,15,15,15,15,15,15,15,7,0,0
        db      0,7,15,15,15,15,15,15,15,15,15,15,15,15,15,15,7,0
        db      0,7,15,15,15,15,15,15,15,15,15,15,15,15,15,15,15,0
        db      0,7,15,15,15,15,15,15,15,15,15,15,15,15,15,15,15,0
        db      0,7,15,15,15,15,15,15,15,15,15,15,15,15,15,15,7,0
        db      0,7,15,15,15,15,15,15,15,15,15,15,15,15,15,7,0,0
        db      0,7,7,7,7,7,7,7,7,7,7,15,15,15,7,0,0,0
        db      0,0,0,0,0,0,0,0,0,0,7,15,15,7,0,0,0,0
        db      0,0,0,0,0,0,0,0,0,0,7,15,7,0,0,0,0,0
        db      0,0,0,0,0,0,0,0,0,0,7,7,0,0,0,0,0,0
        db      0,0,0,0,0,0,0,0,0,0,7,0,0,0,0,0,0,0
        db      0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0
